// Names for the parts Qt keeps inside a scroll area (its viewport and the containers of its
// scroll bars), which a screen reader otherwise announces as nameless groups.
#pragma once

class QAbstractScrollArea;

namespace ui {

// Gives the viewport the area's accessible name and each scroll bar (and its container) the
// direction it scrolls in; call once the area has its name.
void NameScrollAreaParts(QAbstractScrollArea& area);

}  // namespace ui
