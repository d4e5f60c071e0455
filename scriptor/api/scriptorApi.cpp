// The functions a script reaches through the global "velk", in the order of
// the script interface. Each Lua name is one line.
//
// The member behind a name is declared in scriptor.h under its area and
// defined in that area's file here in api/: scriptorPanels.cpp (panels and
// popups), scriptorControls.cpp (controls, text, the control's geometry),
// scriptorComms.cpp (devices), scriptorSettings.cpp (settings, users,
// navigation), scriptorTimers.cpp (timers, debug, host notification). A new
// area gets a file of its own beside them, listed in scriptor_api of
// scriptor/CMakeLists.txt. Arguments cross by the rules of lua/luaStack.h; a
// member takes `luaRef` where the script may pass any value.
#include "scriptor.h"
#include "scriptor_p.h"

#include "luaClass.h"

void scriptor::registerApi()
{
    luaClass<scriptor>(d->luaState, "loader", "scriptor")
        .addFunction<&scriptor::PanelShow>("panelShow")
        .addFunction<&scriptor::PI>("panelInit")
        .addFunction<&scriptor::PT>("panelTarget")
        .addFunction<&scriptor::PP>("panelPopup")
        .addFunction<&scriptor::PR>("panelRemove")
        .addFunction<&scriptor::PD>("panelDestroy")
        .addFunction<&scriptor::hostNotify>("hostNotify")
        .addFunction<&scriptor::TP>("textPut")
        .addFunction<&scriptor::TG>("textGet")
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
        .addFunction<&scriptor::getIDList>("getIDList")
        .addFunction<&scriptor::getDev>("getDev")
        .addFunction<&scriptor::getDevSlot>("getDevSlot")
        .addFunction<&scriptor::NA>("navigateAdjust")
        .addFunction<&scriptor::NX>("navigateExecute")
        .addFunction<&scriptor::navigateCanAdjust>("navigateCanAdjust")
        .addFunction<&scriptor::navigateCanExecute>("navigateCanExecute")
        .addFunction<&scriptor::getWorkstationSetting>("getWorkstationSetting")
        .addFunction<&scriptor::getWorkstationSettings>("getWorkstationSettings")
        .addFunction<&scriptor::workstation>("workstation")
        .addFunction<&scriptor::getRouterSize>("getRouterSize")
        .addFunction<&scriptor::getObjectSetting>("getObjectSetting")
        .addFunction<&scriptor::getUser>("getUser")
        .addFunction<&scriptor::getUserLevel>("getUserLevel")
        .addFunction<&scriptor::getUserLevelInt>("getUserLevelInt")
        .addFunction<&scriptor::CE>("controlEnable")
        .addFunction<&scriptor::CD>("controlDisable")
        .addFunction<&scriptor::CS>("controlShow")
        .addFunction<&scriptor::CH>("controlHide")
        .addFunction<&scriptor::CM>("controlMove")
        .addFunction<&scriptor::CP>("controlPosition")
        .addFunction<&scriptor::CC>("controlCreate")
        .addFunction<&scriptor::TimerStart>("timerStart")
        .addFunction<&scriptor::TimerStop>("timerStop")
        .addFunction<&scriptor::luaDebug>("debug")
        .addFunction<&scriptor::SetGeometry>("setGeometry")
        .addFunction<&scriptor::SetSize>("setSize")
        .addFunction<&scriptor::scriptTimeLimit>("scriptTimeLimit");
}
