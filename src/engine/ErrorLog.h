// The engine's error log, "Vellomar_Error.log" in the user's documents folder.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace engine {

struct EngineContext;

// Appends "yy/mm/dd hh:nn:ss  " and the text (CP932) as one CR LF line to the log in the
// engine context's folder, stamped by its clock. A log that cannot be written throws
// std::runtime_error.
void WriteErrorLog(EngineContext& engine, const std::string& text);

// "context:message", as every engine operation logs a failure it caught.
void LogFailure(EngineContext& engine, const std::string& context, const std::string& message);
// The same for handlers that must not fail themselves: a log that cannot be written is
// passed over.
void LogFailureQuietly(EngineContext& engine, const std::string& context,
                       const std::string& message);

// The user's documents folder for folder id 5 (CP932); empty for other ids. A failure
// is shown in an error box and gives an empty path.
std::string SpecialFolderPath(int folderId);

}  // namespace engine
