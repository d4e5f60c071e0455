// Workstation and object settings, users and levels, router sizes, device
// instances, the controls of a panel and navigation, as scripts read them.
#include "facilityTree.h"
#include "scriptorPanelFixture.h"

#include <QDir>

namespace {

using scriptorSettingsTest = scriptorPanelTest;

// Sets CC_WORKSTATION (or unsets it, for null) while it lives.
class workstationNumber
{
public:
    // The old value is read in the initialiser, before the body changes the variable. Objects may
    // be nested: they are destroyed in reverse order, so each puts back what it found.
    explicit workstationNumber(const char* number) : m_old(qgetenv("CC_WORKSTATION"))
    {
        if (number)
            qputenv("CC_WORKSTATION", number);
        else
            qunsetenv("CC_WORKSTATION");
    }
    ~workstationNumber() { qputenv("CC_WORKSTATION", m_old); }

private:
    QByteArray m_old;
};

TEST_F(scriptorSettingsTest, WorkstationAndObjectSettingsOfTheDemoFacility)
{
    scriptor* c = running(deviceRecorder);
    struct Case
    {
        // A Lua expression, evaluated in the running script; its value is compared as text, so
        // numbers are quoted too. Names match in their own letter case ('Studio' finds nothing),
        // and a missing name or nil gives an empty text, not an error.
        const char* call;
        const char* result;
    } cases[] = {
        {"velk:getWorkstationSetting('router')", "10"},
        {"velk:getWorkstationSetting('studio')", "Studio A"},
        {"velk:getWorkstationSetting('Studio')", ""},
        {"velk:getWorkstationSetting(nil)", ""},
        {"velk:getWorkstationSettings().monitor_destination", "16"},
        {"velk:getObjectSetting('router_panel', 'last_source')", "16"},
        {"velk:getObjectSetting('tally_panel', 'colour_on')", "red"},
        {"velk:getObjectSetting('tally_panel', 'missing')", ""},
        {"velk:getObjectSetting('no_such_object', 'device')", ""},
        {"velk:getUser()", "operator"},
        {"velk:getUserLevel()", "User"},
        {"velk:getUserLevelInt()", "1"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(c, k.call), k.result) << k.call;

    // The control is already running, so this also shows that the workstation number is read at
    // each call and not kept from the start.
    workstationNumber second("2");
    EXPECT_EQ(eval(c, "velk:getWorkstationSetting('studio')"), "Studio B");
    // The entries are counted with pairs because Lua's # does not count entries with text keys.
    EXPECT_EQ(eval(c, "(function() local n = 0 for _ in pairs(velk:getWorkstationSettings()) do n = n + 1 end return n end)()"),
              "3");
    // Laid over the number 2 until the test ends. An unknown workstation still gets a table, only
    // an empty one: next would raise an error on nil.
    workstationNumber unknown("77");
    EXPECT_EQ(eval(c, "next(velk:getWorkstationSettings())"), "nil");
    EXPECT_EQ(eval(c, "velk:getUser()"), "");
}

TEST_F(scriptorSettingsTest, UserLevelsCountOnlyInTheirOwnLetterCase)
{
    facilityTree facility;
    // Workstations 1 to 4 have users with the exact level names, 5 to 8 the same names in other
    // letter cases. User "ghost" is missing from the users file, and workstation 10 names no user.
    facility.writeConfig("workstations.xml", R"(<workstations>
  <workstation id="0" user="nobody"/>
  <workstation id="1" user="a"/><workstation id="2" user="b"/><workstation id="3" user="c"/>
  <workstation id="4" user="d"/><workstation id="5" user="e"/><workstation id="6" user="f"/>
  <workstation id="7" user="g"/><workstation id="8" user="h"/><workstation id="9" user="ghost"/>
  <workstation id="10"/>
</workstations>)");
    facility.writeConfig("users.xml", R"(<users>
  <user id="nobody" level="Developer"/>
  <user id="a" level="User"/><user id="b" level="Supervisor"/><user id="c" level="Administrator"/>
  <user id="d" level="Developer"/><user id="e" level="user"/><user id="f" level="SUPERVISOR"/>
  <user id="g" level="administrator"/><user id="h" level="DeVeLoPeR"/>
  <user id="" level="Administrator"/>
</users>)");
    scriptor* c = running(deviceRecorder);
    struct Case
    {
        const char* workstation;
        const char* user;
        const char* level;
        // The rank of the level, 1 to 4 for the exact spellings and 0 for anything else.
        // Workstation 3 has "Administrator" and gives 3; workstation 7 has "administrator", which
        // is returned unchanged but gives 0.
        const char* number;
    } cases[] = {
        {"1", "a", "User", "1"},
        {"2", "b", "Supervisor", "2"},
        {"3", "c", "Administrator", "3"},
        {"4", "d", "Developer", "4"},
        {"5", "e", "user", "0"},
        {"6", "f", "SUPERVISOR", "0"},
        {"7", "g", "administrator", "0"},
        {"8", "h", "DeVeLoPeR", "0"},
        {"9", "ghost", "", "0"},
        {"10", "", "Administrator", "3"}, // no user: the node "users." is read like any other
        {"11", "", "Administrator", "3"}, // no such workstation: no user either
        {nullptr, "nobody", "Developer", "4"}, // CC_WORKSTATION unset reads workstation 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.workstation ? k.workstation : "unset");
        // Lives for one pass of the loop, so no row inherits the number of the row before.
        workstationNumber number(k.workstation);
        EXPECT_EQ(eval(c, "velk:getUser()"), k.user);
        EXPECT_EQ(eval(c, "velk:getUserLevel()"), k.level);
        EXPECT_EQ(eval(c, "velk:getUserLevelInt()"), k.number);
    }
}

TEST_F(scriptorSettingsTest, RouterSizesComeFromTheDeviceFile)
{
    facilityTree facility;
    QDir().mkpath(facility.configPath("system"));
    // Device 12 is looked up as dev_012, padded to three digits. Section and key are found in any
    // letter case, and a value counts up to the end of its leading digits: "24 destinations" gives
    // 24.
    facility.writeConfig("system/dev_012.ini", "[Device]\nName=STUDIO ROUTER\n\n[database]\ndatabasesize_0=32\n"
                                               "DatabaseSize_1=24 destinations\n");
    // A value without leading digits and an empty one both read as 0.
    facility.writeConfig("system/dev_013.ini", "[Database]\nDatabaseSize_0=many\nDatabaseSize_1=\n");
    scriptor* c = running(deviceRecorder);
    struct Case
    {
        // Device 12 has sizes for 0 and 1 only, so 2 and -1 give 0, as does device 14, which has
        // no file.
        const char* call;
        const char* result;
    } cases[] = {
        {"velk:getRouterSize(12, 0)", "32"},
        {"velk:getRouterSize(12, 1)", "24"},
        {"velk:getRouterSize(12, 2)", "0"},
        {"velk:getRouterSize(12, -1)", "0"},
        {"velk:getRouterSize(13, 0)", "0"},
        {"velk:getRouterSize(13, 1)", "0"},
        {"velk:getRouterSize(14, 0)", "0"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(c, k.call), k.result) << k.call;

    // The same call gave 32 above, so the 0 comes from the missing root alone. A failed EXPECT
    // does not leave the test, so the variable is put back either way.
    const QByteArray root = qgetenv("CC_ROOT");
    qunsetenv("CC_ROOT");
    EXPECT_EQ(eval(c, "velk:getRouterSize(12, 0)"), "0");
    qputenv("CC_ROOT", root);
}

TEST_F(scriptorSettingsTest, DeviceInstances)
{
    // dev turns the returned table into one line, with brackets to make empty texts visible.
    // Joining nil raises a Lua error, so the other fields must be filled even when the lookup
    // fails; result goes through tostring because a boolean cannot be joined.
    scriptor* c = running(deviceRecorder
                          + "function dev(t) return tostring(t.result) .. ' ' .. t.device .. ' ' .. t.offset .. ' ' .."
                            " t.slot .. ' [' .. t.type .. '] [' .. t.altid .. ']' end\n");
    struct Case
    {
        // A failed lookup gives false, zeros and empty texts, whether the instance or only its
        // slot is unknown. A slot found by name brings its own offset and number: 'record' of
        // VTR_1 gives 304 and 3. The last row checks that result is a real boolean, which tostring
        // in dev would hide.
        const char* call;
        const char* result;
    } cases[] = {
        {"dev(velk:getDev('RTR_STUDIO_A'))", "true 10 0 1 [R] [ROUTER-1A]"},
        {"dev(velk:getDev('CLOCK_MCR'))", "true 20 0 1 [I] []"},
        {"dev(velk:getDev('NOWHERE'))", "false 0 0 0 [] []"},
        {"dev(velk:getDev(nil))", "false 0 0 0 [] []"},
        {"dev(velk:getDevSlot('VTR_1', 'record'))", "true 20 304 3 [I] [VT1]"},
        {"dev(velk:getDevSlot('RTR_MAIN', 'pvw'))", "true 10 0 2 [R] [ROUTER-1]"},
        {"dev(velk:getDevSlot('RTR_MAIN', 'nothing'))", "false 0 0 0 [] []"},
        {"dev(velk:getDevSlot('STUDIO_A', 'pgm'))", "false 0 0 0 [] []"},
        {"type(velk:getDev('VTR_1').result)", "boolean"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(c, k.call), k.result) << k.call;
}

TEST_F(scriptorSettingsTest, ControlNamesOfAPanelKeepTheirPositions)
{
    // list prints positions 1 to 8 with a dash for each gap, because ipairs would stop at the
    // first one.
    scriptor* c = running(deviceRecorder
                          + "function list(t) local s = {} for i = 1, 8 do s[#s + 1] = t[i] or '-' end"
                            " return table.concat(s, ' ') end\n");
    eval(c, "velk:panelShow('main', 'router.velk_ui', '')");
    struct Case
    {
        // The second argument is a prefix in its own letter case: 'ca' leaves "cancel" at position
        // 3, while 'Ti' does not match "title". Nil or a number filters nothing.
        const char* call;
        const char* result;
    } cases[] = {
        {"list(velk:getIDList('main'))", "title take cancel inner - - - -"},
        {"list(velk:getIDList('main', nil))", "title take cancel inner - - - -"},
        {"list(velk:getIDList('main', 5))", "title take cancel inner - - - -"},
        {"list(velk:getIDList('main', 'ca'))", "- - cancel - - - - -"},
        {"list(velk:getIDList('main', 'Ti'))", "- - - - - - - -"},
        {"list(velk:getIDList('nowhere'))", "- - - - - - - -"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(c, k.call), k.result) << k.call;

    // Three controls of which the second and third share a prefix: entries 2 and 3 only.
    writePanel("three.velk_ui", 100, 100,
               control("Label", "status", 0, 0, 10, 10, {}) + control("Button", "src1", 0, 0, 10, 10, {})
                   + control("Button", "src2", 0, 0, 10, 10, {}));
    eval(c, "velk:panelShow('three', 'three.velk_ui', '')");
    EXPECT_EQ(eval(c, "list(velk:getIDList('three', 'src'))"), "- src1 src2 - - - - -");
    // With entry 1 missing, # gives 0 although entries 2 and 3 exist, so a script cannot rely on
    // the length of a filtered list.
    EXPECT_EQ(eval(c, "#velk:getIDList('three', 'src') .. ' ' .. tostring(velk:getIDList('three', 'src')[1])"),
              "0 nil");

    // An empty popup panel lists the controls made on it.
    eval(c, "velk:panelPopup('pop', '')");
    eval(c, "velk:controlCreate('pop', 'made', 'Button', 0, 0, 10, 10, '')");
    EXPECT_EQ(eval(c, "list(velk:getIDList('pop'))"), "made - - - - - - -");
}

TEST_F(scriptorSettingsTest, NavigationRequestsGoToTheNavigationDevice)
{
    scriptor* c = running(deviceRecorder);
    eval(c, "velk:navigateAdjust('RTR_MAIN')");
    // The write goes to device 998 at the index of the workstation, here 1; the text is PA for
    // adjust or PX for execute, a space and the instance name.
    EXPECT_EQ(velk_shim_simulation::lastCommand(), "infoWrite 998 1 [PA RTR_MAIN] false");
    eval(c, "velk:navigateExecute('VTR_1')");
    EXPECT_EQ(velk_shim_simulation::lastCommand(), "infoWrite 998 1 [PX VTR_1] false");
    // An empty name is still sent, as the prefix and its space; nil below does the same.
    eval(c, "velk:navigateAdjust('')");
    EXPECT_EQ(velk_shim_simulation::lastCommand(), "infoWrite 998 1 [PA ] false");
    // The index follows the workstation number, so the next write goes to 3 instead of 1.
    workstationNumber third("3");
    eval(c, "velk:navigateExecute(nil)");
    EXPECT_EQ(velk_shim_simulation::lastCommand(), "infoWrite 998 3 [PX ] false");

    // They arrive like any information write.
    eval(c, "velk:infoRegister(998, 3, 3)");
    // Workstation 3 is still set, so this write lands on the index the script has just registered.
    eval(c, "velk:navigateAdjust('UMD_MCR')");
    EXPECT_EQ(take(c), "R:INFODRIVER 998 3 0 [PA UMD_MCR] 0");
}

TEST_F(scriptorSettingsTest, CanAdjustWhatHasATypeHandler)
{
    scriptor* c = running(deviceRecorder);
    struct Case
    {
        // The answer depends on the type of the instance; an unknown or empty name is a plain
        // false.
        const char* instance;
        const char* result;
    } cases[] = {
        {"RTR_MAIN", "true"},    // router
        {"UMD_MCR", "true"},     // infodriver
        {"TALLY_STUDIO_A", "false"}, // gpi: no type handler
        {"STUDIO_A", "false"},   // no type
        {"NOWHERE", "false"},
        {"", "false"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(c, QStringLiteral("velk:navigateCanAdjust('%1')").arg(k.instance)), k.result) << k.instance;
}

TEST_F(scriptorSettingsTest, CanExecuteWhatHasAPanelWithSlashesOrBackslashes)
{
    facilityTree facility;
    const QString panels = QString::fromLocal8Bit(qgetenv("CC_ROOT")) + "/site/panels";
    // A target names a folder, and its panel is the file in it with the folder's own name, ending
    // in .velk_ui or .dll: "sub/tally" needs sub/tally/tally.dll. The clock panel lies outside ops
    // on purpose, to tell the two starting points apart.
    for (const char* file : {"ops/router/router.velk_ui", "ops/sub/tally/tally.dll", "clock/clock.velk_ui",
                             "ops/vtr/vtr.velk_ui"}) {
        // Opening a QFile creates the file but not its folders.
        QDir().mkpath(QFileInfo(panels + "/" + file).path());
        QFile out(panels + "/" + file);
        // Opening for writing leaves an empty file, which is enough: the answer depends on the
        // file being there, not on its content.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    scriptor* c = running(deviceRecorder);
    send(c, "path=ops");
    struct Case
    {
        // Without a leading slash the search starts at the control's path: "sub/tally" means
        // ops/sub/tally. With one it starts at the panels folder, so "/clock" is found and
        // "/router" is not. Four backslashes here are two in the Lua source and one in the text
        // the call receives.
        const char* target;
        const char* result;
    } cases[] = {
        {"router", "true"},
        {"sub/tally", "true"},
        {"sub\\\\tally", "true"},
        {"vtr.old", "false"},        // the folder vtr.old holds no vtr panel
        {"/clock", "true"},
        {"\\\\clock", "true"},
        {"\\\\ops\\\\router", "true"},
        {"clock", "false"},          // below the control's path there is none
        {"/router", "false"},
        {"", "false"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eval(c, QStringLiteral("velk:navigateCanExecute('%1')").arg(k.target)), k.result) << k.target;

    // The control's path is now the panels folder itself, so "clock", refused above, is found
    // without a slash, and the ops panels need their full path.
    send(c, "path=.");
    EXPECT_EQ(eval(c, "velk:navigateCanExecute('clock')"), "true");
    EXPECT_EQ(eval(c, "velk:navigateCanExecute('ops\\\\sub\\\\tally')"), "true");
}

} // namespace
