// The functions a script reaches through the global "velk", in the order of
// the script interface. Each Lua name is one line.
//
// The member behind a name is declared in scriptor.h under its area and
// defined in that area's file here in api/: scriptorComms.cpp (devices),
// scriptorTimers.cpp (timers, debug, host notification). A new area (panels,
// controls and text, settings and navigation) gets a file of its own beside
// them, listed in scriptor_api of scriptor/CMakeLists.txt. Arguments cross
// by the rules of lua/luaStack.h; a member takes `luaRef` where the script
// may pass any value.
#include "scriptor.h"
#include "scriptor_p.h"

#include "luaClass.h"

void scriptor::registerApi()
{
    luaClass<scriptor>(d->luaState, "loader", "scriptor")
        .addFunction<&scriptor::hostNotify>("hostNotify")
        .addFunction<&scriptor::RN>("routerName")
        .addFunction<&scriptor::RI>("routerIndex")
        .addFunction<&scriptor::RC>("routerCrosspoint")
        .addFunction<&scriptor::doreg>("routerRegister")
        .addFunction<&scriptor::unreg>("routerUnregister")
        .addFunction<&scriptor::RP>("routerPoll")
        .addFunction<&scriptor::RM>("routerModify")
        .addFunction<&scriptor::unreg>("infoUnregister")
        .addFunction<&scriptor::IP>("infoPoll")
        .addFunction<&scriptor::IW>("infoWrite")
        .addFunction<&scriptor::doreg>("infoRegister")
        .addFunction<&scriptor::doreg>("gpiRegister")
        .addFunction<&scriptor::GS>("gpiSwitch")
        .addFunction<&scriptor::GP>("gpiPoll")
        .addFunction<&scriptor::unreg>("gpiUnregister")
        .addFunction<&scriptor::doreg>("register")
        .addFunction<&scriptor::unreg>("unregister")
        .addFunction<&scriptor::workstation>("workstation")
        .addFunction<&scriptor::TimerStart>("timerStart")
        .addFunction<&scriptor::TimerStop>("timerStop")
        .addFunction<&scriptor::luaDebug>("debug");
}
