// The engine's error log, "Vellomar_Error.log" in the user's documents folder.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace engine {

// Appends "yy/mm/dd hh:nn:ss  " and the text (CP932) as one CR LF line. A log that
// cannot be written throws std::runtime_error.
void WriteErrorLog(const std::string& text);

// "context:message", as every engine operation logs a failure it caught.
void LogFailure(const std::string& context, const std::string& message);
// The same for handlers that must not fail themselves: a log that cannot be written is
// passed over.
void LogFailureQuietly(const std::string& context, const std::string& message);

// The user's documents folder for folder id 5 (CP932); empty for other ids. A failure
// is shown in an error box and gives an empty path.
std::string SpecialFolderPath(int folderId);

}  // namespace engine
