#!/usr/bin/python3
"""polkit's authority for the journeys, on the journey's own message bus standing in for the system bus: it lets
every check through, as polkit does once the user has typed their password into the desktop's agent. It writes
"ready" once it owns polkit's name, then the action and the flags of each check it answers, a line each."""

from gi.repository import Gio, GLib

AUTHORITY = """
<node>
  <interface name="org.freedesktop.PolicyKit1.Authority">
    <method name="CheckAuthorization">
      <arg type="(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="a{ss}" direction="in"/>
      <arg type="u" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="(bba{ss})" direction="out"/>
    </method>
  </interface>
</node>"""


def check(_connection, _sender, _path, _interface, _method, parameters, invocation):
    _subject, action, _details, flags, _cancellation = parameters.unpack()
    print(action, flags, flush=True)
    invocation.return_value(GLib.Variant("((bba{ss}))", ((True, False, {}),)))


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    node = Gio.DBusNodeInfo.new_for_xml(AUTHORITY)
    bus.register_object("/org/freedesktop/PolicyKit1/Authority", node.interfaces[0], check, None, None)
    Gio.bus_own_name_on_connection(bus, "org.freedesktop.PolicyKit1", Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("ready", flush=True), None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
