// Batch mode's standard error carries only the tool's own lines: Qt's warnings go to the
// report engine's log instead, its notices nowhere.
#pragma once

namespace engine {
struct EngineContext;
}

namespace ui {

// Installs the routing; call before the application object is created. Messages are kept
// until QtMessagesLogTo names a context, as the log's folder cannot be asked for while Qt
// starts.
void RouteQtMessagesToLog();
// The messages go to the log of this engine context from now on, kept ones first; none (when
// the context ends): they are kept again.
void QtMessagesLogTo(engine::EngineContext* context);

// Qt's messages go to the context's log for the life of this object.
class QtMessagesLog {
 public:
  explicit QtMessagesLog(engine::EngineContext& context) { QtMessagesLogTo(&context); }
  ~QtMessagesLog() { QtMessagesLogTo(nullptr); }
  QtMessagesLog(const QtMessagesLog&) = delete;
  QtMessagesLog& operator=(const QtMessagesLog&) = delete;
};

}  // namespace ui
