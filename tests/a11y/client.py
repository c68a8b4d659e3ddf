#!/usr/bin/python3
# A client of the accessibility bus, as a screen reader is one: it finds the application by name
# and walks, reads, acts and listens through pyatspi (libatspi). One command per run; what it finds
# goes to standard output, one line each, for the test to read.
#   tree APP                      every object under the application: depth, role, name, states,
#                                 extents, value, text and actions (\n for a line break)
#   wait APP ROLE NAME SECONDS    until an object of that role and name is there ("found" or "missing")
#   text APP ROLE NAME            its text (or its name where it has none)
#   settext APP ROLE NAME TEXT    EditableText.SetTextContents
#   setvalue APP ROLE NAME VALUE  Value.CurrentValue ("reply ()" or "error NAME")
#   action APP ROLE NAME          the object's first action
#   select APP ROLE NAME INDEX    Selection.SelectChild
#   itemaction APP ROLE NAME INDEX  the first action of the list's entry
#   events APP SECONDS CMD...     listens, runs each shell command, prints the events seen
#   raw APP PATH IFACE METHOD [GVARIANT]  a call of our own making straight to the application's bus
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(100):
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    print('no application', name)
    sys.exit(2)


def walk(obj, depth=0):
    yield depth, obj
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find(app, role, name):
    for _, obj in walk(app):
        if obj.getRoleName() == role and obj.name == name:
            return obj
    return None


def must_find(app, role, name):
    obj = find(app, role, name)
    if obj is None:
        print('missing', role, name)
        sys.exit(3)
    return obj


def describe(obj):
    states = ','.join(sorted(pyatspi.stateToString(s) for s in obj.getState().getStates()))
    fields = [obj.getRoleName(), obj.name, states]
    try:
        e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        fields.append('%d %d %d %d' % (e.x, e.y, e.width, e.height))
    except NotImplementedError:
        fields.append('')
    try:
        v = obj.queryValue()
        fields.append('%g %g %g' % (v.currentValue, v.minimumValue, v.maximumValue))
    except NotImplementedError:
        fields.append('')
    try:
        t = obj.queryText()
        fields.append(t.getText(0, -1))
    except NotImplementedError:
        fields.append('')
    try:
        a = obj.queryAction()
        fields.append(','.join('%s:%s' % (a.getName(i), a.getKeyBinding(i)) for i in range(a.nActions)))
    except NotImplementedError:
        fields.append('')
    # One line per object: a line break in a text is written as the two characters \n.
    return [f.replace('\n', '\\n') for f in fields]


def events(app, seconds, commands):
    seen = []

    def on(e):
        try:
            source = '%s|%s' % (e.source.getRoleName(), e.source.name)
        except Exception:
            source = '?|?'
        data = e.any_data if isinstance(e.any_data, (str, int, float)) else ''
        seen.append('%s|%d|%s|%s' % (e.type, e.detail1, source, data))

    kinds = ['object:state-changed', 'object:text-changed', 'object:property-change', 'window',
             'object:children-changed', 'object:selection-changed', 'object:active-descendant-changed']
    for kind in kinds:
        pyatspi.Registry.registerEventListener(on, kind)

    def act():
        for cmd in commands:
            subprocess.run(cmd, shell=True, check=False)
        GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop())
        return False

    GLib.timeout_add(200, act)
    pyatspi.Registry.start()
    for line in seen:
        print(line)


def raw(app, path, iface, method, args):
    from gi.repository import Gio
    bus_name = app.app.bus_name
    address = subprocess.run(['dbus-send', '--session', '--print-reply=literal', '--dest=org.a11y.Bus',
                              '/org/a11y/bus', 'org.a11y.Bus.GetAddress'],
                             capture_output=True, text=True).stdout.strip()
    conn = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    params = GLib.Variant.parse(None, args, None, None) if args else None
    try:
        reply = conn.call_sync(bus_name, path, iface, method, params, None, Gio.DBusCallFlags.NONE, 5000, None)
        print('reply', reply.print_(False))
    except GLib.Error as e:
        print('error', Gio.DBusError.get_remote_error(e) or e.message)


def main():
    cmd, name = sys.argv[1], sys.argv[2]
    args = sys.argv[3:]
    app = app_named(name)
    if cmd == 'tree':
        for depth, obj in walk(app):
            print('|'.join([str(depth)] + describe(obj)))
    elif cmd == 'wait':
        deadline = time.time() + float(args[2])
        while time.time() < deadline:
            if find(app, args[0], args[1]) is not None:
                print('found')
                return
            time.sleep(0.1)
        print('missing')
    elif cmd == 'text':
        obj = must_find(app, args[0], args[1])
        try:
            print(obj.queryText().getText(0, -1))
        except NotImplementedError:
            print(obj.name)
    elif cmd == 'settext':
        print(must_find(app, args[0], args[1]).queryEditableText().setTextContents(args[2]))
    elif cmd == 'setvalue':
        # Through the property itself: libatspi's own setter gives no answer back.
        obj = must_find(app, args[0], args[1])
        raw(app, obj.path, 'org.freedesktop.DBus.Properties', 'Set',
            "('org.a11y.atspi.Value', 'CurrentValue', <%s>)" % repr(float(args[2])))
    elif cmd == 'action':
        print(must_find(app, args[0], args[1]).queryAction().doAction(0))
    elif cmd == 'select':
        print(must_find(app, args[0], args[1]).querySelection().selectChild(int(args[2])))
    elif cmd == 'itemaction':
        item = must_find(app, args[0], args[1]).getChildAtIndex(int(args[2]))
        print(item.queryAction().doAction(0))
    elif cmd == 'events':
        events(app, float(args[0]), args[1:])
    elif cmd == 'raw':
        raw(app, args[0], args[1], args[2], args[3] if len(args) > 3 else '')


main()
