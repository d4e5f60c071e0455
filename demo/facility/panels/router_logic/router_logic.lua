-- Panel logic of the demo facility's router panel.
--
-- Settings the panel keeps: "destination" (the router destination this panel
-- shows). The host stores them with the panel through "return=all" and sends
-- them back as commands when it builds the panel again.

destination = destination or 1
folder = ""

function Main(directory, handle)
    folder = directory
    print(string.format("router_logic: started in \"%s\" on workstation %d", directory, velk:workstation()))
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
