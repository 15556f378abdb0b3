#pragma once

#include "tests/gallery/BrowserView.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace galerix::test {

// The axe-core engine over the page as it stands: the ids of the rules it
// finds broken, each with the elements that break it.
inline QString axeViolations(BrowserView &browser)
{
    QFile script(QStringLiteral(GALERIX_AXE_SCRIPT));
    if (!script.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << GALERIX_AXE_SCRIPT << " is missing: tests/gallery/update-axe.sh takes it from npm";
        return QStringLiteral("no axe-core");
    }
    browser.evaluate(QString::fromUtf8(script.readAll()));
    browser.evaluate(QStringLiteral(
        "window.axeOutcome = null;"
        "axe.run(document, {resultTypes: ['violations']}).then(function (results) {"
        "  window.axeOutcome = JSON.stringify(results.violations.map(function (v) {"
        "    return v.id + ': ' + v.nodes.map(function (n) { return n.target.join(' '); }).join(', ');"
        "  }));"
        "}, function (error) { window.axeOutcome = 'axe failed: ' + error; });"));
    if (!browser.waitFor(QStringLiteral("window.axeOutcome !== null")))
        return QStringLiteral("axe-core gave no answer");
    return browser.text(QStringLiteral("window.axeOutcome"));
}

} // namespace galerix::test
