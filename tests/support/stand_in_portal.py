#!/usr/bin/env python3
"""A stand-in for the desktop portal's colour pick, for the tests: it owns
org.freedesktop.portal.Desktop on the session bus it is started on and answers
each PickColor call with the next of the answers on its command line (the last
one repeats). Each call and each Close is written to standard output.

Answers:
  colour:R,G,B        response 0 with color (ddd); R, G, B as Python floats (nan, 1.5 ...)
  twice:R,G,B:R,G,B   two responses to the one request
  cancel              response 1, no results
  missing             response 0, no color
  string              response 0, color a string
  ints                response 0, color (iii)
  four:R,G,B,A        response 0, color (dddd)
  extra-keys:R,G,B    response 0, color (ddd) and another key beside it
  never               no response at all
  refuse              PickColor fails with an error
Option: --version N   the Screenshot interface's version (default 2)
"""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SCREENSHOT = "org.freedesktop.portal.Screenshot"
REQUEST = "org.freedesktop.portal.Request"


def log(*words):
    print(*words, flush=True)


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method(REQUEST)
    def Close(self):
        log("Close", self.__dbus_object_path__)
        self.remove_from_connection()


def colour(text, signature="ddd", kind=dbus.Double):
    values = [float(v) for v in text.split(",")]
    return dbus.Struct([kind(v) for v in values], signature=signature, variant_level=1)


def results_for(answer):
    kind, _, rest = answer.partition(":")
    if kind == "colour":
        return [(0, {"color": colour(rest)})]
    if kind == "twice":
        first, second = rest.split(":")
        return [(0, {"color": colour(first)}), (0, {"color": colour(second)})]
    if kind == "cancel":
        return [(1, {})]
    if kind == "missing":
        return [(0, {"other": dbus.String("no colour here", variant_level=1)})]
    if kind == "string":
        return [(0, {"color": dbus.String("#336699", variant_level=1)})]
    if kind == "ints":
        return [(0, {"color": dbus.Struct([dbus.Int32(51), dbus.Int32(102), dbus.Int32(153)], signature="iii",
                                          variant_level=1)})]
    if kind == "four":
        return [(0, {"color": colour(rest, "dddd")})]
    if kind == "extra-keys":
        return [(0, {"color": colour(rest), "alpha": dbus.Double(1.0, variant_level=1)})]
    if kind == "never":
        return []
    raise ValueError("unknown answer " + answer)


class Portal(dbus.service.Object):
    def __init__(self, bus, answers, version):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.answers = answers
        self.version = version
        self.calls = 0

    @dbus.service.method(SCREENSHOT, in_signature="sa{sv}", out_signature="o", sender_keyword="sender")
    def PickColor(self, parent_window, options, sender):
        answer = self.answers[min(self.calls, len(self.answers) - 1)]
        self.calls += 1
        token = str(options.get("handle_token", "t%d" % self.calls))
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
        log("PickColor", path, answer)
        if answer == "refuse":
            raise dbus.exceptions.DBusException("refused", name="org.freedesktop.portal.Error.Failed")
        request = Request(self.bus, path)
        responses = results_for(answer)

        def answer_now():
            for response, results in responses:
                request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
            return False

        # After the reply, as a real portal answers once the user has picked.
        GLib.timeout_add(100, answer_now)
        return dbus.ObjectPath(path)

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SCREENSHOT and name == "version":
            return dbus.UInt32(self.version)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")


def main():
    args = sys.argv[1:]
    version = 2
    if args[:1] == ["--version"]:
        version = int(args[1])
        args = args[2:]
    if not args:
        sys.exit(__doc__)
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Portal(bus, args, version)
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, do_not_queue=True)
    log("ready", name.get_name())
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
