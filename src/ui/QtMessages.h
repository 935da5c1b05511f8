// Batch mode's standard error carries only the tool's own lines: Qt's warnings go to the
// report engine's log instead, its notices nowhere.
#pragma once

namespace engine {
struct EngineContext;
}

namespace ui {

// Installs the routing; call before the application object is created. Messages are kept
// until a QtMessagesLog names a context, as the log's folder cannot be asked for while Qt
// starts.
void RouteQtMessagesToLog();

// Qt's messages go to the context's log for the life of this object, kept ones first; after
// it they are kept again.
class QtMessagesLog {
 public:
  explicit QtMessagesLog(engine::EngineContext& context);
  ~QtMessagesLog();
  QtMessagesLog(const QtMessagesLog&) = delete;
  QtMessagesLog& operator=(const QtMessagesLog&) = delete;
};

}  // namespace ui
