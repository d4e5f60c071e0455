-- The panel behind navigation: what the facility knows of the instance the
-- panel is targeted at. One script serves the adjust and the execute panel
-- ("mode=adjust" or "mode=execute" from the panel file).

mode = mode or "adjust"

local PANEL = "details"

local function put(control, text)
    velk:textPut("text", text, PANEL, control)
end

local function show(instance)
    velk:panelShow(PANEL, "details.velk_ui", instance)
    put("title", (mode == "execute" and "Execute " or "Adjust ") .. instance)
    local dev = velk:getDev(instance)
    if not dev.result then
        put("device", "The facility knows no instance of that name.")
        return
    end
    put("device", "Device " .. dev.device .. ", slot " .. dev.slot .. ", type code " .. dev.type)
    put("altid", "Alternative id: " .. (dev.altid ~= "" and dev.altid or "none"))
    if dev.type == "R" then
        put("size", velk:getRouterSize(dev.device, 0) .. " sources, " .. velk:getRouterSize(dev.device, 1) .. " destinations")
    end
    put("user", "Operator " .. velk:getUser() .. " (" .. velk:getUserLevel() .. ") on workstation " .. velk:workstation())
    velk:debug("instance_info: %mode panel for %instance", { mode = mode, instance = instance })
end

function ParentCallback(command)
    if command.command == "mode" then
        mode = command.value
    elseif command.command == "instance" and command.value ~= "" then
        show(command.value)
    elseif command.command == "return" and command.value == "all" then
        return "mode=" .. mode .. "\n"
    end
end
