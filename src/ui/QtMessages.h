// Batch mode's standard error carries only the tool's own lines: Qt's warnings go to the
// report engine's log instead, its notices nowhere.
#pragma once

namespace ui {

// Installs the routing; call before the application object is created. Messages are kept
// until QtMessagesLogReady, as the log's folder cannot be asked for while Qt starts.
void RouteQtMessagesToLog();
// The engine's log can be written from now on: kept messages go there first.
void QtMessagesLogReady();

}  // namespace ui
