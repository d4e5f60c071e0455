-- Panel logic of the demo facility's router panel.
--
-- Watches destinations 1 to 4 of the main video router (device 10), takes a
-- new source to the chosen destination every two seconds and reports every
-- revertive on the debug output and to the host.
--
-- Settings the panel keeps: "destination" (the destination the timer routes
-- to). The host stores them with the panel through "return=all" and sends
-- them back as commands when it builds the panel again.

local ROUTER = 10
local TAKE_TIMER = 1

destination = destination or 1
source = source or 0

function Main(directory, handle)
    velk:debug("router_logic: started in \"%dir\" on workstation %ws", { dir = directory, ws = velk:workstation() })
    velk:routerRegister(ROUTER, 1, 4, true)
    velk:routerPoll(ROUTER, 1, 4)
    velk:timerStart(TAKE_TIMER, 2000)
end

function TimerCallback(number)
    if number ~= TAKE_TIMER then return end
    source = source % 16 + 1
    velk:routerCrosspoint(ROUTER, source, destination, "router_logic", false)
end

function RevertiveCallback(change)
    if change.type ~= "ROUTER" or change.info == 0 then return end
    local values = {
        dest = velk:routerName(change.device, 1, change.index),
        source = change.sinfo,
        index = change.index,
        info = change.info,
    }
    velk:debug("router_logic: %dest (%index) shows %source (%info)", values)
    velk:hostNotify("status=" .. values.dest .. " shows " .. values.source)
end

function ParentCallback(command)
    if command.command == "destination" then
        destination = tonumber(command.value) or destination
    elseif command.command == "return" and command.value == "all" then
        return "destination=" .. destination .. "\n"
    elseif command.command == "return" and command.value == "destination" then
        return "destination=" .. destination
    end
end
