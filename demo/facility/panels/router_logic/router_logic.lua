-- Panel logic of the demo facility's router panel: router 10, the main video
-- router (instance RTR_MAIN).
--
-- The script builds the operator's panel on its control: the fixed part from
-- router_panel.velk_ui, then one button per source and per destination,
-- named from the router's name databases. A press on a source and one on a
-- destination choose a route and "Take" makes it; a take to the programme
-- output asks first, in a popup. Every destination button shows the source
-- it carries (its tally), from the router's revertives, and the status line
-- says what happened. "Adjust router..." asks the facility's navigation
-- service for the router's adjust panel. "Print log" prints the facility's
-- log, the log control "log" beside this script's control on the host's
-- panel, which the empty panel name reaches.
--
-- Settings the panel keeps: "destination", the destination chosen last. The
-- host stores them through "return=all" and sends them back as commands.

local ROUTER = 10
local INSTANCE = "RTR_MAIN"
local PROGRAMME = "PROGRAM" -- takes to this destination are confirmed first
local PANEL = "router"
local CONFIRM = "confirm"
local LOG = "log"     -- the log control on the host's panel
local HOST = ""       -- the panel this script's control lies on
local COLUMNS = 8
local WIDTH, GAP = 84, 6

destination = destination or 0
source = 0
sources, destinations = 0, 0
tally = {}    -- destination index -> name of the source it carries
pending = {}  -- destination index -> source index of a take not yet reported

local function status(text)
    velk:textPut("text", text, PANEL, "status")
end

local function sourceName(index)
    return velk:routerName(ROUTER, 0, index)
end

local function destinationName(index)
    return velk:routerName(ROUTER, 1, index)
end

local function isProgramme(index)
    return destinationName(index) == PROGRAMME
end

local function destinationText(index)
    local carried = tally[index]
    if carried == nil or carried == "" then carried = "-" end
    return destinationName(index) .. "\n" .. carried
end

-- The chosen source and destination stand out; so does the programme output.
local function restyle()
    for i = 1, sources do
        velk:textPut("style", i == source and "selected" or "", PANEL, "source" .. i)
    end
    for i = 1, destinations do
        local style = ""
        if i == destination then style = "selected" elseif isProgramme(i) then style = "programme" end
        velk:textPut("style", style, PANEL, "destination" .. i)
    end
end

local function buttons(kind, count, top, height)
    for i = 1, count do
        local column, row = (i - 1) % COLUMNS, math.floor((i - 1) / COLUMNS)
        local name = velk:controlCreate(PANEL, kind .. i, "Button", 20 + column * (WIDTH + GAP),
            top + row * (height + GAP), WIDTH, height, "")
        if name == "" then
            velk:debug("router_logic: no button for %kind %i", { kind = kind, i = i })
        end
    end
end

local function describeChoice()
    if source == 0 and destination == 0 then
        status("Choose a source and a destination")
    elseif destination == 0 then
        status(sourceName(source) .. " to ...: choose a destination")
    elseif source == 0 then
        status("... to " .. destinationName(destination) .. ": choose a source")
    else
        status(sourceName(source) .. " to " .. destinationName(destination) .. ": press Take")
    end
end

local function take()
    pending[destination] = source
    status("Taking " .. sourceName(source) .. " to " .. destinationName(destination) .. " ...")
    velk:routerCrosspoint(ROUTER, source, destination, "router_logic", false)
end

local function askOrTake()
    if source == 0 or destination == 0 then
        status("Choose a source and a destination first")
    elseif isProgramme(destination) then
        velk:panelPopup(CONFIRM, "confirm_take.velk_ui")
        velk:textPut("text", "Take " .. sourceName(source) .. " to " .. PROGRAMME .. ",\nthe programme output?",
            CONFIRM, "question")
        status("Confirm the take to " .. PROGRAMME)
    else
        take()
    end
end

-- The log control prints where its setting "PrintPdf" says, or on the printer.
local function printLog()
    velk:textPut("PrintAll", "", HOST, LOG)
    local file = velk:textGet("PrintPdf", HOST, LOG)
    if file == "" then status("Log printed") else status("Log printed to " .. file) end
    velk:debug("router_logic: printed the log")
end

function Main(directory, handle)
    velk:debug("router_logic: started in \"%dir\" on workstation %ws", { dir = directory, ws = velk:workstation() })
    sources, destinations = velk:getRouterSize(ROUTER, 0), velk:getRouterSize(ROUTER, 1)
    velk:panelShow(PANEL, "router_panel.velk_ui", INSTANCE)
    if velk:textGet("text", PANEL, "title") == "" then
        velk:debug("router_logic: the router panel could not be built")
        return
    end
    velk:setSize(760, 440)
    velk:textPut("text", "Studio A - router " .. ROUTER .. ": " .. sources .. " sources, " .. destinations
        .. " destinations", PANEL, "title")
    buttons("source", sources, 72, 44)
    buttons("destination", destinations, 200, 52)
    for i = 1, sources do velk:textPut("text", sourceName(i), PANEL, "source" .. i) end
    for i = 1, destinations do velk:textPut("text", destinationText(i), PANEL, "destination" .. i) end
    if destination > destinations then destination = 0 end
    restyle()
    if not velk:navigateCanAdjust(INSTANCE) then velk:controlDisable(PANEL, "adjust") end

    velk:routerRegister(ROUTER, 1, destinations, true)
    velk:routerPoll(ROUTER, 1, destinations)
    describeChoice()
end

function ButtonCallback(press)
    if press.panel == CONFIRM and press.command == "popup" and press.value == "closed" then
        status("Take to " .. PROGRAMME .. " not made")
        return
    end
    if press.value ~= "released" then return end
    if press.panel == CONFIRM then
        velk:panelRemove(CONFIRM)
        if press.id == "yes" then take() else status("Take to " .. PROGRAMME .. " not made") end
        return
    end
    if press.panel ~= PANEL then return end

    local kind, index = string.match(press.id, "^(%a+)(%d+)$")
    if kind == "source" then
        source = tonumber(index)
        restyle()
        describeChoice()
    elseif kind == "destination" then
        destination = tonumber(index)
        restyle()
        describeChoice()
    elseif press.id == "take" then
        askOrTake()
    elseif press.id == "cancel" then
        source, destination = 0, 0
        restyle()
        describeChoice()
    elseif press.id == "printLog" then
        printLog()
    elseif press.id == "adjust" then
        velk:navigateAdjust(INSTANCE)
        status("Asked for the adjust panel of " .. INSTANCE)
    end
end

function RevertiveCallback(change)
    if change.type ~= "ROUTER" or change.device ~= ROUTER then return end
    tally[change.index] = change.sinfo
    velk:textPut("text", destinationText(change.index), PANEL, "destination" .. change.index)
    if change.info ~= 0 then
        local values = { dest = destinationName(change.index), source = change.sinfo, index = change.index,
            info = change.info }
        velk:debug("router_logic: %dest (%index) shows %source (%info)", values)
        velk:hostNotify("status=" .. values.dest .. " shows " .. values.source)
    end
    local wanted = pending[change.index]
    if wanted then
        pending[change.index] = nil
        if wanted == change.info then
            status(destinationName(change.index) .. " now carries " .. change.sinfo)
        else
            status(destinationName(change.index) .. " carries " .. change.sinfo .. ", not " .. sourceName(wanted))
        end
    end
end

function ParentCallback(command)
    if command.command == "destination" then
        destination = tonumber(command.value) or destination
        if destination > destinations then destination = 0 end
        restyle()
        describeChoice()
    elseif command.command == "return" and command.value == "all" then
        return "destination=" .. destination .. "\n"
    elseif command.command == "return" and command.value == "destination" then
        return "destination=" .. destination
    end
end
