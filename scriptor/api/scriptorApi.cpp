// The functions a script reaches through the global "velk", in the order of
// the script interface. Each Lua name is one line.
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
