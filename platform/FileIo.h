#pragma once

#include <QByteArrayView>

namespace galerix {

// Writes all of data to the descriptor, going on after interrupted and short
// writes. False on failure, with errno telling why.
bool writeAll(int fd, QByteArrayView data);

} // namespace galerix
