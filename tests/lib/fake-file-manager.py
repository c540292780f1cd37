#!/usr/bin/python3
# A stand-in for the desktop's file manager on the session bus: it owns
# org.freedesktop.FileManager1 and writes each ShowItems call's URIs, one JSON
# line per call, to the file named by its argument. Run under
# dbus-run-session; it prints the bus address once it owns the name, and
# ends when its standard input closes.
import json
import os
import sys
import threading

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
    <method name="ShowFolders">
      <arg type="as" name="uris" direction="in"/>
      <arg type="s" name="startup_id" direction="in"/>
    </method>
  </interface>
</node>
"""

record = sys.argv[1]
loop = GLib.MainLoop()


def on_call(connection, sender, path, interface, method, params, invocation):
    uris, startup = params.unpack()
    with open(record, "a", encoding="utf-8") as f:
        f.write(json.dumps({"method": method, "uris": uris, "startup": startup}) + "\n")
    invocation.return_value(None)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object("/org/freedesktop/FileManager1", info.interfaces[0], on_call, None, None)


def on_name(connection, name):
    print(os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)


def watch_stdin():
    sys.stdin.read()
    GLib.idle_add(loop.quit)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, lambda *a: loop.quit())
threading.Thread(target=watch_stdin, daemon=True).start()
loop.run()
