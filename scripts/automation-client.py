#!/usr/bin/python3
# A qorvane automation client: sets the mode, connects and logs on, sends
# host commands, and prints each job's result (-1 success, 0 failure) and
# error number, and the terminal output that comes meanwhile. It keeps one
# bus connection throughout: the program the bus starts for it serves it
# alone, and ends when it goes.
#   automation-client.py HOST[:PORT] USER PASSWORD COMMAND...
import sys

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
qorvane = dbus.Interface(bus.get_object("qorvane.QorvaneServer", "/QorvaneServer"),
                         "qorvane.IQorvaneServer")
loop = GLib.MainLoop()
results = {}


def completed(job, result, error):
    results[int(job)] = (int(result), int(error))
    loop.quit()


bus.add_signal_receiver(completed, "QSJobCompleted", "qorvane.IQorvaneServer")
bus.add_signal_receiver(lambda data: print(data, end=""), "QSData", "qorvane.IQorvaneServer")


def run(job, method, *arguments):
    """Asks for the job and waits for its QSJobCompleted."""
    method(job, *arguments)
    while job not in results:
        loop.run()
    return results[job]


host, user, password = sys.argv[1:4]
print("MODE", run(1, qorvane.QSMode, "MML"))
print("CONNECT", run(2, qorvane.QSConnect, host, "", user, password, ""))
for job, command in enumerate(sys.argv[4:], start=3):
    print(command, run(job, qorvane.QSHostCmd, command))
