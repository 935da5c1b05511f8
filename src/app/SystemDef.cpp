/*
 * Defines the process-wide system definitions and the connection mode, which starts as local.
 */
#include "app/SystemDef.h"

namespace app {

TSystemDef SystemDef;
uint8_t ConnectMode = kConnectLocal;

}  // namespace app
