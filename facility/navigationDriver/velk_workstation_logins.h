#pragma once
// Which broker login may act for which workstation: ask another workstation's
// host for a window, or claim its index of the navigation device.
//
// The broker set-up writes the list (facility-broker's DIR/workstations), one
// line "LOGIN INDEX..." per login; '#' starts a comment. A login the list names
// acts for the indices it gives and no other. A login it does not name acts
// for one workstation when its name says which: wsN for workstation N. Any
// other login acts for none.

#include <QString>
#include <map>
#include <set>
#include <string>

class velk_workstation_logins
{
public:
    // Reads `file`; what is wrong with it, or empty (an empty file name: no list).
    QString read(const QString& file);
    // The list's text, as read from a file.
    QString parse(const QString& text);

    bool mayActFor(const std::string& login, int workstation) const;

private:
    std::map<std::string, std::set<int>> m_listed;
};
