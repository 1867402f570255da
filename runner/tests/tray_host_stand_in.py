"""A tray host and notification server on the session bus that write down what a program sends them.

Usage: tray_host_stand_in.py RECORD_FILE
Each line of RECORD_FILE is JSON: ["tooltip", title, subtitle] whenever the registered item's tooltip is read
(on registration and on each NewToolTip), ["notify", summary, body] for each notification, and first
["ready", "", ""] once both services are on the bus.
"""
import json
import sys

from gi.repository import Gio, GLib

WATCHER = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""

NOTIFICATIONS = """
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>"""

record_path = sys.argv[1]
items = []


def record(entry):
    with open(record_path, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def read_tooltip(bus, service, path):
    def done(source, result):
        try:
            value = source.call_finish(result).unpack()[0]
        except GLib.Error:
            return  # the item left the bus
        record(["tooltip", value[2], value[3]])

    bus.call(service, path, "org.freedesktop.DBus.Properties", "Get",
             GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "ToolTip")), GLib.VariantType("(v)"),
             Gio.DBusCallFlags.NONE, -1, None, done)


def on_watcher_call(bus, sender, path, interface, method, args, invocation):
    if method == "RegisterStatusNotifierItem":
        service = args.unpack()[0]
        item_path = service if service.startswith("/") else "/StatusNotifierItem"
        item_service = sender if service.startswith("/") else service
        items.append(item_service)
        bus.signal_subscribe(item_service, "org.kde.StatusNotifierItem", "NewToolTip", item_path, None,
                             Gio.DBusSignalFlags.NONE,
                             lambda *_: read_tooltip(bus, item_service, item_path))
        read_tooltip(bus, item_service, item_path)
    invocation.return_value(None)


def on_watcher_property(bus, sender, path, interface, name):
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if name == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return GLib.Variant("as", items)


def on_notifications_call(bus, sender, path, interface, method, args, invocation):
    if method == "Notify":
        values = args.unpack()
        record(["notify", values[3], values[4]])
        invocation.return_value(GLib.Variant("(u)", (1,)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body", "body-markup"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "test", "1", "1.2")))
    else:
        invocation.return_value(None)


def on_bus(bus, name):
    watcher = Gio.DBusNodeInfo.new_for_xml(WATCHER).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", watcher, on_watcher_call, on_watcher_property, None)
    notifications = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS).interfaces[0]
    bus.register_object("/org/freedesktop/Notifications", notifications, on_notifications_call, None, None)


# The watcher's name is taken last: a program that sees it finds both services ready.
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE, on_bus, None, None)
Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, None,
                 lambda *_: record(["ready", "", ""]), None)
GLib.MainLoop().run()
