/*
 * Defines the one process-wide system definition and the connection mode, which starts as local.
 */
#include "core/SystemDef.h"

namespace core {

TSystemDef SystemDef;
uint8_t ConnectMode = kConnectLocal;

}  // namespace core
