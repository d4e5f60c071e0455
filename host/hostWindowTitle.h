#pragma once
// The title of the host's panel window: what the panel is, on which
// workstation, and whether it is open for design.

#include <QString>

// "demo - workstation 1", "demo - workstation 1 [design]". `panel` is the
// title the panel file gives, else the panel's name; a workstation below 1
// (none set) is left out.
QString velk_hostWindowTitle(const QString& panel, int workstation, bool design);
