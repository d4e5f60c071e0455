/*
 * Maps a device change's kind number to a fixed name that callers must not free.
 */
#include "CB_REVERTIVE.h"

const char* velk_revertiveTypeName(int type)
{
    switch (type) {
    case KindRouter: return "ROUTER";
    case KindInfoDriver: return "INFODRIVER";
    case KindGpi: return "GPI";
    case KindDatabase: return "DATABASE";
    default: return "UNKNOWN";
    }
}
