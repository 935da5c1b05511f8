// The floor the check run is measured against: one isql-fb process that runs one set-based
// query per dataset, and what it takes to run it through the Firebird server.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "fixture/Installation.h"

namespace bench {

inline const char* const kFloorQuery =
    "SELECT KM.USERCODE, KM.KNAME FROM KAMOKU_SZ SZ JOIN KAMOKUMST KM ON KM.KCODE = SZ.KCODE "
    "WHERE SZ.HCODE = ' ' AND (SZ.KAISIZAN <> 0 OR SZ.KISHU_KOMI <> 0 OR SZ.KISHU_NUKI <> 0) "
    "AND EXISTS (SELECT 1 FROM KAMOKU_SZ S2 WHERE S2.SCODE = SZ.SCODE AND S2.KCODE = SZ.KCODE "
    "AND S2.BCODE = SZ.BCODE AND S2.HCODE <> ' ') ORDER BY SZ.SCODE, SZ.KCODE, SZ.BCODE;";

inline bool ServerAnswers() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(3050);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// The server runs as its own user: it must be able to open the files.
inline bool GiveToServer(const std::string& programData) {
  namespace fs = std::filesystem;
  const passwd* fb = getpwnam("firebird");
  if (!fb || geteuid() != 0) return false;
  for (const auto& e : fs::recursive_directory_iterator(programData)) {
    if (chown(e.path().c_str(), fb->pw_uid, fb->pw_gid) != 0) return false;
  }
  return chown(programData.c_str(), fb->pw_uid, fb->pw_gid) == 0;
}

// HOST_PREFIX: "" for the files themselves, "localhost:" or "localhost/PORT:" for a server.
inline void WriteFloorScript(const std::string& programData, const std::string& script,
                             int datasets, const std::string& hostPrefix) {
  fixture::Installation inst(programData);
  std::ofstream sql(script);
  for (int rec = 1; rec <= datasets; ++rec) {
    fixture::RegisteredDataset d;
    d.rec = rec;
    sql << "CONNECT '" << hostPrefix << inst.FolderOf(d)
        << "/VOSKEN.fdb' USER 'KASTOR' PASSWORD 'tovala';\n"
        << kFloorQuery << "\nCOMMIT;\n";
  }
  sql << "EXIT;\n";
}

inline double Floor(const std::string& script) {
  const ChildRun run = RunChild({"isql-fb", "-q", "-ch", "SJIS_0208", "-i", script});
  return run.status == 0 ? run.seconds : -1;
}

}  // namespace bench
