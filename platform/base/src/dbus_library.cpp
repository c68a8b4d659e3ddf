// libdbus, opened when the layer first calls it (see platform/base/layer/libraries.h): the one
// list of the libdbus functions the layer calls. A function called anywhere in the layer is added
// here, with the declaration of libdbus's header (a mismatch does not compile). Without libdbus
// every call fails: no connection opens, and the callers take their way without the bus.
#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "platform/base/layer/libraries.h"

namespace {
constexpr plat::base::Library kDbus = plat::base::Library::Dbus;
}  // namespace

std::string plat::base::SessionBusAddress() {
  if (const char *a = std::getenv("DBUS_SESSION_BUS_ADDRESS")) return a;
  const char *run = std::getenv("XDG_RUNTIME_DIR");
  if (!run || !*run) return std::string();
  std::string socket = std::string(run) + "/bus";
  struct stat st;
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return std::string();
  char *escaped = dbus_address_escape_value(socket.c_str());
  if (!escaped) return std::string();
  std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return address;
}

// An error that stays unset when libdbus is not there to set it.
extern "C" void dbus_error_init(DBusError *error) {
  using Fn = void (*)(DBusError *);
  static const Fn fn = reinterpret_cast<Fn>(plat::base::LibraryFunction(kDbus, "dbus_error_init"));
  if (fn) {
    fn(error);
  } else if (error) {
    error->name = nullptr;
    error->message = nullptr;
  }
}

// The variadic two through their va_list forms.
extern "C" dbus_bool_t dbus_message_append_args(DBusMessage *message, int first_arg_type, ...) {
  using Fn = dbus_bool_t (*)(DBusMessage *, int, va_list);
  static const Fn fn =
      reinterpret_cast<Fn>(plat::base::LibraryFunction(kDbus, "dbus_message_append_args_valist"));
  if (!fn) return FALSE;
  va_list ap;
  va_start(ap, first_arg_type);
  dbus_bool_t ok = fn(message, first_arg_type, ap);
  va_end(ap);
  return ok;
}

extern "C" dbus_bool_t dbus_message_get_args(DBusMessage *message, DBusError *error,
                                             int first_arg_type, ...) {
  using Fn = dbus_bool_t (*)(DBusMessage *, DBusError *, int, va_list);
  static const Fn fn =
      reinterpret_cast<Fn>(plat::base::LibraryFunction(kDbus, "dbus_message_get_args_valist"));
  if (!fn) return FALSE;
  va_list ap;
  va_start(ap, first_arg_type);
  dbus_bool_t ok = fn(message, error, first_arg_type, ap);
  va_end(ap);
  return ok;
}

// clang-format off
PLAT_LAZY_FUNCTION(kDbus, char*, dbus_address_escape_value, (const char *value), (value), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_connection_get_is_connected, (DBusConnection *connection), (connection), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_connection_read_write, (DBusConnection *connection, int timeout_milliseconds), (connection, timeout_milliseconds), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_connection_send, (DBusConnection *connection, DBusMessage *message, dbus_uint32_t *client_serial), (connection, message, client_serial), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_has_path, (DBusMessage *message, const char *object_path), (message, object_path), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_has_signature, (DBusMessage *message, const char *signature), (message, signature), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_is_signal, (DBusMessage *message, const char *iface, const char *signal_name), (message, iface, signal_name), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_iter_append_basic, (DBusMessageIter *iter, int type, const void *value), (iter, type, value), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_iter_append_fixed_array, (DBusMessageIter *iter, int element_type, const void *value, int n_elements), (iter, element_type, value, n_elements), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_iter_close_container, (DBusMessageIter *iter, DBusMessageIter *sub), (iter, sub), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_iter_init, (DBusMessage *message, DBusMessageIter *iter), (message, iter), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_iter_next, (DBusMessageIter *iter), (iter), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_iter_open_container, (DBusMessageIter *iter, int type, const char *contained_signature, DBusMessageIter *sub), (iter, type, contained_signature, sub), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_validate_utf8, (const char *alleged_utf8, DBusError *error), (alleged_utf8, error), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_connection_get_unix_fd, (DBusConnection *connection, int *fd), (connection, fd), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_connection_register_fallback, (DBusConnection *connection, const char *path, const DBusObjectPathVTable *vtable, void *user_data), (connection, path, vtable, user_data), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_connection_register_object_path, (DBusConnection *connection, const char *path, const DBusObjectPathVTable *vtable, void *user_data), (connection, path, vtable, user_data), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_connection_send_with_reply, (DBusConnection *connection, DBusMessage *message, DBusPendingCall **pending_return, int timeout_milliseconds), (connection, message, pending_return, timeout_milliseconds), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_message_is_method_call, (DBusMessage *message, const char *iface, const char *method), (message, iface, method), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_pending_call_get_completed, (DBusPendingCall *pending), (pending), {})
PLAT_LAZY_FUNCTION(kDbus, dbus_bool_t, dbus_pending_call_set_notify, (DBusPendingCall *pending, DBusPendingCallNotifyFunction function, void *user_data, DBusFreeFunction free_user_data), (pending, function, user_data, free_user_data), {})
PLAT_LAZY_VOID(kDbus, dbus_bus_add_match, (DBusConnection *connection, const char *rule, DBusError *error), (connection, rule, error))
PLAT_LAZY_VOID(kDbus, dbus_connection_close, (DBusConnection *connection), (connection))
PLAT_LAZY_FUNCTION(kDbus, DBusDispatchStatus, dbus_connection_dispatch, (DBusConnection *connection), (connection), DBUS_DISPATCH_COMPLETE)
PLAT_LAZY_VOID(kDbus, dbus_connection_flush, (DBusConnection *connection), (connection))
PLAT_LAZY_FUNCTION(kDbus, DBusConnection*, dbus_connection_open_private, (const char *address, DBusError *error), (address, error), {})
PLAT_LAZY_FUNCTION(kDbus, DBusMessage*, dbus_connection_pop_message, (DBusConnection *connection), (connection), {})
PLAT_LAZY_FUNCTION(kDbus, DBusMessage*, dbus_connection_send_with_reply_and_block, (DBusConnection *connection, DBusMessage *message, int timeout_milliseconds, DBusError *error), (connection, message, timeout_milliseconds, error), {})
PLAT_LAZY_VOID(kDbus, dbus_connection_set_exit_on_disconnect, (DBusConnection *connection, dbus_bool_t exit_on_disconnect), (connection, exit_on_disconnect))
PLAT_LAZY_VOID(kDbus, dbus_connection_unref, (DBusConnection *connection), (connection))
PLAT_LAZY_VOID(kDbus, dbus_error_free, (DBusError *error), (error))
PLAT_LAZY_VOID(kDbus, dbus_free, (void *memory), (memory))
PLAT_LAZY_FUNCTION(kDbus, const char*, dbus_message_get_interface, (DBusMessage *message), (message), {})
PLAT_LAZY_FUNCTION(kDbus, const char*, dbus_message_get_member, (DBusMessage *message), (message), {})
PLAT_LAZY_FUNCTION(kDbus, const char*, dbus_message_get_path, (DBusMessage *message), (message), {})
PLAT_LAZY_FUNCTION(kDbus, const char*, dbus_message_get_sender, (DBusMessage *message), (message), {})
PLAT_LAZY_FUNCTION(kDbus, int, dbus_message_get_type, (DBusMessage *message), (message), {})
PLAT_LAZY_FUNCTION(kDbus, int, dbus_message_iter_get_arg_type, (DBusMessageIter *iter), (iter), {})
PLAT_LAZY_VOID(kDbus, dbus_message_iter_get_basic, (DBusMessageIter *iter, void *value), (iter, value))
PLAT_LAZY_FUNCTION(kDbus, int, dbus_message_iter_get_element_type, (DBusMessageIter *iter), (iter), {})
PLAT_LAZY_VOID(kDbus, dbus_message_iter_init_append, (DBusMessage *message, DBusMessageIter *iter), (message, iter))
PLAT_LAZY_VOID(kDbus, dbus_message_iter_recurse, (DBusMessageIter *iter, DBusMessageIter *sub), (iter, sub))
PLAT_LAZY_FUNCTION(kDbus, DBusMessage*, dbus_message_new_error, (DBusMessage *reply_to, const char *error_name, const char *error_message), (reply_to, error_name, error_message), {})
PLAT_LAZY_FUNCTION(kDbus, DBusMessage*, dbus_message_new_method_call, (const char *bus_name, const char *path, const char *iface, const char *method), (bus_name, path, iface, method), {})
PLAT_LAZY_FUNCTION(kDbus, DBusMessage*, dbus_message_new_method_return, (DBusMessage *method_call), (method_call), {})
PLAT_LAZY_FUNCTION(kDbus, DBusMessage*, dbus_message_new_signal, (const char *path, const char *iface, const char *name), (path, iface, name), {})
PLAT_LAZY_FUNCTION(kDbus, DBusMessage*, dbus_message_ref, (DBusMessage *message), (message), {})
PLAT_LAZY_VOID(kDbus, dbus_message_set_auto_start, (DBusMessage *message, dbus_bool_t auto_start), (message, auto_start))
PLAT_LAZY_VOID(kDbus, dbus_message_set_no_reply, (DBusMessage *message, dbus_bool_t no_reply), (message, no_reply))
PLAT_LAZY_VOID(kDbus, dbus_message_unref, (DBusMessage *message), (message))
PLAT_LAZY_VOID(kDbus, dbus_pending_call_cancel, (DBusPendingCall *pending), (pending))
PLAT_LAZY_FUNCTION(kDbus, DBusMessage*, dbus_pending_call_steal_reply, (DBusPendingCall *pending), (pending), {})
PLAT_LAZY_VOID(kDbus, dbus_pending_call_unref, (DBusPendingCall *pending), (pending))
PLAT_LAZY_FUNCTION(kDbus, dbus_uint32_t, dbus_message_get_reply_serial, (DBusMessage *message), (message), {})
// clang-format on
