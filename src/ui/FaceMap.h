// Stand-ins for the Windows faces the system names: "ＭＳ 明朝" is IPAMincho and so on.
#pragma once

#include <QFont>
#include <QString>

namespace engine {
struct EngineState;
}

namespace ui {

// The installed face that stands in for a face name; the name itself when none is mapped.
QString MappedFace(const QString& face);

// Registers the map with Qt's font substitution, so any font by a mapped name finds its face.
void InstallFaceMap();

// The engine's installed-font lists per character set (Japanese 128, symbol 2, Latin
// faces for Central European text 238, OEM 255, and all), CP932 names; a mapped face
// stands in every list that holds its target.
void FillFontLists(engine::EngineState& state);

// A font of the face (mapped) with a character height in pixels.
QFont MakeFont(const QString& face, int pixelHeight);

}  // namespace ui
