#!/usr/bin/python3
# What a program shows to assistive technology through AT-SPI, the accessibility bus of a
# Linux desktop, as a screen reader reads it; for the scenarios under a Wayland compositor,
# where the test cannot look at windows through X.
#
# Usage: atspi.py            starts the accessibility bus (the session bus starts it on the
#                            first call), so that a program started afterwards finds it
#        atspi.py APP        prints APP's windows and everything in them, one line each:
#                            indent, role, name in quotes (a line end as \n), and the states;
#                            for an edit field, its text and its cursor's offset too;
#                            fails when no application of that name is on the bus
# Debian's python3, whatever python3 comes first on PATH: pyatspi is its package.
import sys

import pyatspi


def describe(accessible, depth, lines):
    states = sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())
    name = accessible.name.replace("\n", "\\n")
    line = '%s%s "%s" %s' % ("  " * depth, accessible.getRoleName(), name, ",".join(states))
    # An edit field's text and where its cursor stands, which decides what of a long text shows.
    if "editable" in states:
        try:
            text = accessible.queryText()
            line += ' text="%s" caret=%d' % (text.getText(0, -1).replace("\n", "\\n"), text.caretOffset)
        except NotImplementedError:
            pass
    lines.append(line)
    for child in accessible:
        if child is not None:
            describe(child, depth + 1, lines)


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    if len(sys.argv) < 2:
        return 0
    for application in desktop:
        if application is not None and application.name == sys.argv[1]:
            lines = []
            for window in application:
                if window is not None:
                    describe(window, 0, lines)
            print("\n".join(lines))
            return 0
    print("no application %s on the accessibility bus" % sys.argv[1], file=sys.stderr)
    return 1


sys.exit(main())
