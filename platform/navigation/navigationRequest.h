#pragma once
// What a write to the navigation device asks for, and which panel answers
// it. The panel host serves the requests of its own workstation; a facility
// service that serves the device for workstations without a host reads them
// the same way.
//
// The request is "PA <instance>" (adjust) or "PX <instance>" (execute). The
// instance's device type names its type handler in typehandlers.xml:
//   <typehandler id="router" adjust="router_adjust" execute="router_execute"/>
// whose attributes name the panels, as PanelCore::create takes them
// (relative to the facility's panels folder).

#include <QString>

struct velk_navigationRequest
{
    enum Kind { None, Adjust, Execute };
    Kind kind = None;
    QString instance;
    QString panel;   // the panel to open; empty when nothing opens
    QString problem; // why nothing opens, as one debug line
};

// The kind and instance of a request text; kind None for any other text.
velk_navigationRequest velk_parseNavigation(const QString& text);

// The whole request: the text read, the panel looked up in the
// facility's instances and type handlers.
velk_navigationRequest velk_navigationRequestFor(const QString& text);
