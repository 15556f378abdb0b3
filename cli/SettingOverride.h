#pragma once

#include "schemes/SchemeFieldTable.h"

#include <QString>

#include <vector>

namespace galerix {

// A setting given on the command line for one run in place of the scheme's
// (the row's option): its row and its value as the store holds it once
// loaded, already checked.
struct SettingOverride
{
    const SchemeField *field = nullptr;
    QString value;

    friend bool operator==(const SettingOverride &, const SettingOverride &) = default;
};

// In the table's order.
using SettingOverrides = std::vector<SettingOverride>;

} // namespace galerix
