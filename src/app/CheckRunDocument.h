// The batch check's result as one JSON document for scripts and monitoring
// (docs/balance-check-result.schema.json describes it).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/DatasetVisit.h"

namespace app {

struct TCheckRunOutcome;

// The installation checked; CP932 texts, empty when not known (the tool ended before it read
// its configuration).
struct InstallationFacts {
  std::optional<uint8_t> mode;  // core::kConnectLocal, kConnectServer or kConnectSbc
  std::string configurationFile;
  std::string systemFolder;
  std::string host;  // server mode only
};

// What the check list came to, when one was asked for (file-system names, UTF-8 queue).
struct CheckListFacts {
  std::string printFile, pdfFile, printQueue;
  bool written = false;
};

struct CheckRunFacts {
  InstallationFacts installation;
  std::chrono::system_clock::time_point started, ended;
  const TCheckRunOutcome* run = nullptr;  // none when the tool ended at start-up
  // The entries finished; run->Datasets, or those a stuck run finished so far.
  const std::vector<TDatasetVisit>* datasets = nullptr;
  std::optional<CheckListFacts> checkList;
  int exitStatus = 0;
  std::vector<std::string> reasons;      // UTF-8, in English
  std::vector<std::string> reasonTexts;  // UTF-8, as standard error gives them
};

// The installation as the configuration read at start-up left it.
InstallationFacts CurrentInstallation();

// The document, indented, with a final line break.
std::string CheckRunDocument(const CheckRunFacts& facts);

// ISO 8601 local time with milliseconds and the UTC offset ("2026-12-13T09:15:02.125+09:00").
std::string IsoTime(std::chrono::system_clock::time_point time);

}  // namespace app
