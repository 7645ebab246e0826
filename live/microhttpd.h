#pragma once

// libmicrohttpd, loaded the first time the server starts, so that start-up
// never maps it nor the TLS libraries it brings along.

#include <microhttpd.h>

#include <string>

namespace tintwell {

struct Microhttpd {
    decltype(&::MHD_start_daemon) startDaemon;
    decltype(&::MHD_stop_daemon) stopDaemon;
    decltype(&::MHD_get_daemon_info) getDaemonInfo;
    decltype(&::MHD_get_connection_info) getConnectionInfo;
    decltype(&::MHD_get_connection_values) getConnectionValues;
    decltype(&::MHD_lookup_connection_value) lookupConnectionValue;
    decltype(&::MHD_create_response_from_buffer) createResponseFromBuffer;
    decltype(&::MHD_create_response_from_buffer_with_free_callback_cls) createResponseFromBufferWithFreeCallbackCls;
    decltype(&::MHD_create_response_from_callback) createResponseFromCallback;
    decltype(&::MHD_add_response_header) addResponseHeader;
    decltype(&::MHD_queue_response) queueResponse;
    decltype(&::MHD_destroy_response) destroyResponse;
};

// The library's functions, loaded once; nullptr, with why in English, when
// it cannot be loaded.
const Microhttpd* microhttpd(std::string& why);

} // namespace tintwell
