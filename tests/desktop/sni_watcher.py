"""A StatusNotifierWatcher with a host registered, on the session bus of the
environment: prints "ready" once it holds the watcher's name, then the Id of
each status-notifier item that registers with it, one a line."""

import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

items = []


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def print_id(bus, name, path):
    def done(source, result):
        try:
            value = source.call_finish(result).unpack()[0]
        except GLib.Error as e:
            value = "error: " + e.message
        say(value)
    bus.call(name, path, "org.freedesktop.DBus.Properties", "Get",
             GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Id")), GLib.VariantType("(v)"),
             Gio.DBusCallFlags.NONE, 5000, None, done)


def on_call(bus, sender, path, interface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        service = params.unpack()[0]
        # An item names its bus name, or only its object path on the caller's connection.
        name, item_path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        items.append(name + item_path)
        invocation.return_value(None)
        print_id(bus, name, item_path)
    else:
        invocation.return_value(None)


def on_get(bus, sender, path, interface, prop):
    return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0)}[prop]


def on_bus(bus, name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                 on_bus, lambda bus, name: say("ready"), lambda bus, name: sys.exit("the name is taken"))
GLib.MainLoop().run()
