// Tintwell's live view: follows the program's event stream and applies each
// colour state to this tab at once. It never reloads, so the scroll
// position, what was typed into forms and the visited links all stay.
(function () {
  "use strict";
  var script = document.currentScript;
  if (!script || window.__tintwellLive) {
    return;
  }
  window.__tintwellLive = true;

  var waitingAttrs = null; // attributes that came before the body did
  var over = false;

  function own(object, name) {
    return Object.prototype.hasOwnProperty.call(object, name) && typeof object[name] === "string";
  }

  function setAttrs(attrs) {
    var body = document.body;
    if (!body) {
      waitingAttrs = attrs;
      return;
    }
    for (var name in attrs) {
      if (own(attrs, name)) {
        body.setAttribute(name, attrs[name]);
      }
    }
  }

  document.addEventListener("DOMContentLoaded", function () {
    if (waitingAttrs) {
      setAttrs(waitingAttrs);
      waitingAttrs = null;
    }
  });

  // Each message is the whole state: every part of it is applied in this one task.
  function apply(data) {
    if (over) {
      return;
    }
    var state;
    try {
      state = JSON.parse(data);
    } catch (error) {
      return;
    }
    if (!state || typeof state !== "object") {
      return;
    }
    var vars = state.vars && typeof state.vars === "object" ? state.vars : {};
    var style = document.documentElement.style;
    for (var name in vars) {
      if (own(vars, name)) {
        style.setProperty(name, vars[name]);
      }
    }
    setAttrs(state.attrs && typeof state.attrs === "object" ? state.attrs : {});
  }

  function gone() {
    if (over) {
      return;
    }
    over = true;
    var notice = document.createElement("div");
    notice.id = "tintwell-gone";
    notice.setAttribute("role", "status");
    notice.textContent = "Tintwell has closed this page: its colours no longer follow the program.";
    notice.style.cssText =
      "position:fixed;left:8px;bottom:8px;z-index:2147483647;padding:6px 10px;" +
      "font:13px/1.3 sans-serif;color:#000;background:#ffd;border:1px solid #886;border-radius:3px";
    (document.body || document.documentElement).appendChild(notice);
  }

  // One stream for all the tabs of this origin, through a shared worker
  // where the browser has them; a stream of the tab's own elsewhere.
  if (typeof SharedWorker === "function") {
    try {
      var worker = new SharedWorker(new URL("worker.js", script.src), { name: "tintwell-live" });
      worker.port.onmessage = function (message) {
        if (message.data && message.data.gone) {
          gone();
        } else if (message.data && typeof message.data.state === "string") {
          apply(message.data.state);
        }
      };
      worker.port.start();
      window.addEventListener("pagehide", function () {
        worker.port.postMessage("bye");
      });
      return;
    } catch (error) {
      // A worker refused (a sandboxed frame, say): the tab follows on its own.
    }
  }
  var source = new EventSource(new URL("events", script.src));
  source.onmessage = function (event) {
    apply(event.data);
  };
  source.addEventListener("gone", function () {
    source.close();
    gone();
  });
})();
