// Layercopier's window list for GNOME Shell: over the session bus it lists the windows with
// mutter's ids (the ones ScreenCast's RecordWindow takes), titles, frames, focus and pids,
// signals title and focus changes, and activates a window. It owns org.layercopier.Shell while
// enabled.
'use strict';

const { Gio } = imports.gi;

const InterfaceXml = `
<node>
  <interface name="org.layercopier.Shell.Windows">
    <method name="List">
      <arg type="a(tsiiiibu)" direction="out" name="windows"/>
    </method>
    <method name="Activate">
      <arg type="t" direction="in" name="id"/>
      <arg type="b" direction="out" name="done"/>
    </method>
    <signal name="TitleChanged">
      <arg type="t" name="id"/>
      <arg type="s" name="title"/>
    </signal>
    <signal name="FocusChanged">
      <arg type="t" name="id"/>
    </signal>
  </interface>
</node>`;

// Ordinary windows and dialogs, topmost first.
function listedWindows() {
    const windows = global.get_window_actors()
        .map(actor => actor.get_meta_window())
        .filter(window => window && !window.is_override_redirect() && !window.skip_taskbar);
    return global.display.sort_windows_by_stacking(windows).reverse();
}

class WindowService {
    constructor() {
        this._dbus = Gio.DBusExportedObject.wrapJSObject(InterfaceXml, this);
        this._titleSignals = new Map();
    }

    List() {
        const focus = global.display.get_focus_window();
        return listedWindows().map(window => {
            const frame = window.get_frame_rect();
            return [window.get_id(), window.get_title() || '', frame.x, frame.y, frame.width,
                frame.height, window === focus, Math.max(window.get_pid(), 0)];
        });
    }

    Activate(id) {
        const window = listedWindows().find(w => w.get_id() === id);
        if (!window)
            return false;
        window.activate(global.get_current_time());
        return true;
    }

    _watchTitle(window) {
        if (this._titleSignals.has(window))
            return;
        const handler = window.connect('notify::title', () => {
            this._dbus.emit_signal('TitleChanged',
                new imports.gi.GLib.Variant('(ts)', [window.get_id(), window.get_title() || '']));
        });
        this._titleSignals.set(window, handler);
        window.connect('unmanaged', () => {
            window.disconnect(handler);
            this._titleSignals.delete(window);
        });
    }

    enable() {
        this._dbus.export(Gio.DBus.session, '/org/layercopier/Shell');
        this._ownerId = Gio.bus_own_name_on_connection(Gio.DBus.session, 'org.layercopier.Shell',
            Gio.BusNameOwnerFlags.NONE, null, null);
        listedWindows().forEach(window => this._watchTitle(window));
        this._createdId = global.display.connect('window-created',
            (display, window) => this._watchTitle(window));
        this._focusId = global.display.connect('notify::focus-window', () => {
            const focus = global.display.get_focus_window();
            this._dbus.emit_signal('FocusChanged',
                new imports.gi.GLib.Variant('(t)', [focus ? focus.get_id() : 0]));
        });
    }

    disable() {
        global.display.disconnect(this._createdId);
        global.display.disconnect(this._focusId);
        for (const [window, handler] of this._titleSignals)
            window.disconnect(handler);
        this._titleSignals.clear();
        Gio.bus_unown_name(this._ownerId);
        this._dbus.unexport();
    }
}

class Extension {
    enable() {
        this._service = new WindowService();
        this._service.enable();
    }

    disable() {
        this._service.disable();
        this._service = null;
    }
}

function init() {
    return new Extension();
}
