// The process-wide paths, database account and operator identity, and the connection mode.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace core {

struct TSystemDef {
  int32_t OperatorGroup = 0;
  std::string IniFileName;
  std::string WindowsUserName;
  std::string DocumentDir;
  std::string ExeDir;
  std::string BaseDir;
  // Where FB_ERROR.TXT and FB_ERROR.LOG go: BaseDir, or the user's state folder for a program
  // installed among others (/usr/bin) or when the user may not write in BaseDir; empty: BaseDir.
  std::string ErrorLogDir;
  std::string SysDbDir;
  std::string DataDir;
  std::string HostName;
  std::string DbUser;
  std::string DbPassword;
  std::string PcName;
  int32_t OperatorCode = 0;
  // Seconds an attachment may take before it fails; 0 leaves the client library's own wait.
  int32_t ConnectTimeout = 0;
  // Seconds one call on a server may wait for its answer; 0: no bound.
  int32_t WireTimeout = 0;

  // The operator's system definitions: the SYSDEF row (DataDir above is its data folder).
  std::string PrinterName;
  int32_t MFLeft = 0, MFTop = 0, MFWidth = 0, MFHeight = 0, LastMenu = 0;
  std::string FontName;
  int32_t FontSize = 0, FontStyle = 0, FontCharSet = 0, FontHeight = 0, GridResize = 0,
          ShowHint = 0, GridMaxRow = 0, GridRsiz = 0;
  int32_t ClientColor = 0, ClientColor1 = 0, ClientColor2 = 0, ClientColor3 = 0, ForeColor = 0,
          BorderColor = 0, ActiveColor = 0, ThruBorderColor = 0, ColHeaderColor = 0,
          FixedTopColor = 0, RowHeaderColor = 0, FixedLeftColor = 0, TotalColor = 0, NetColor1 = 0,
          NetColor2 = 0, PLineColor1 = 0, PLineColor2 = 0;
  int32_t PreviewZOOM = 0, PanelColor = 0, PanelBackColor = 0, MenuPrintSw = 0, HojWait = 0;
  int32_t DicSwitch = 0, DicTekAuto = 0, DicTorAuto = 0, DicUsednt = 0, DicType = 0, DicNum1 = 0,
          DicNum2 = 0, DicSortType = 0;
  int32_t ColHeaderGradColor1 = 0, ColHeaderGradColor2 = 0, ShowDataSentaku = 0;
  std::string ZenkaiDrive;
  int32_t UserPrint = 0, SwkTotal = 0, SwkLine = 0, KingakuPlus = 0, ZeroPrint = 0, SankakuPlus = 0,
          TEK_AUTOUP = 0, TOR_AUTOUP = 0;
  int32_t Reserve1 = 0, Reserve2 = 0, Reserve3 = 0, Reserve4 = 0, Reserve5 = 0;
  std::string SSTR;

  // From SYSTEMINI: entry 10 (company name, address, telephone and two values) and entry 20.
  std::string IniName, IniJyusho, IniTel;
  int32_t Ini10Reserve1 = 0, Ini10Reserve2 = 0, Ini20Reserve1 = 0;

  // The shared SYSREG settings read at start-up, in the order they are read.
  struct Setting {
    int32_t integer = 0;
    std::string text;
    bool operator==(const Setting&) const = default;
  };
  std::array<Setting, 29> SysRegSettings{};

  bool operator==(const TSystemDef&) const = default;
};

enum : uint8_t { kConnectLocal = 0, kConnectServer = 1, kConnectSbc = 2 };

extern TSystemDef SystemDef;
extern uint8_t ConnectMode;

}  // namespace core
