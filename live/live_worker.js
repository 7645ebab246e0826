// Tintwell's live view, shared by every tab of this page's origin: one event
// stream for all of them, since a browser opens only six connections to one
// server over HTTP/1.1 and each tab's own stream would hold one for good.
"use strict";

var tabs = [];
var source = null;
var latest = null; // the last state, for a tab that connects meanwhile

function send(message) {
  for (var n = 0; n < tabs.length; ++n) {
    tabs[n].postMessage(message);
  }
}

function follow() {
  source = new EventSource(new URL("events", self.location.href));
  source.onmessage = function (event) {
    latest = event.data;
    send({ state: event.data });
  };
  source.addEventListener("gone", function () {
    // The tabs open now showed the site before; a tab of the next one starts a new stream.
    send({ gone: true });
    source.close();
    source = null;
    latest = null;
    tabs = [];
  });
}

self.onconnect = function (event) {
  var port = event.ports[0];
  port.onmessage = function (message) {
    if (message.data === "bye") {
      tabs = tabs.filter(function (tab) { return tab !== port; });
    }
  };
  tabs.push(port);
  if (source === null) {
    follow();
  } else if (latest !== null) {
    port.postMessage({ state: latest });
  }
};
