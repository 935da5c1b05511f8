// A check-list-like print file for the benchmarks: header, then pages of 47 rows until
// the size or the page count is reached.
#pragma once

#include <fstream>
#include <string>

#include "platform/Cp932.h"

namespace bench {

inline void GeneratePrintFile(const std::string& path, size_t bytes, int maxPages) {
  std::ofstream out(path, std::ios::binary);
  out << "*VELLOMAR*************************************************************\r\n";
  const std::string face = platform::Sjis("ＭＳ 明朝"), black = platform::Sjis("黒");
  size_t written = 0;
  int pages = 0;
  while (written < bytes && pages < maxPages) {
    std::string page = "TEXT;1050;180;" + platform::Sjis("チェックリスト") + ";" + face + ";16;;" +
                       black + ";1;CENTER;0;0;\r\nLINE;150;340;2000;340;4;0;" + black + ";\r\n";
    for (int r = 0; r < 47; ++r) {
      page += "TEXT;250;" + std::to_string(455 + r * 50) + ";[" + std::to_string(100 + r) + "];" +
              face + ";10;;" + black + ";1;LEFT;0;0;\r\n";
    }
    ++pages;
    if (pages < maxPages) page += "E;\r\n";
    out << page;
    written += page.size();
  }
}

}  // namespace bench
