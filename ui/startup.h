#pragma once

namespace tintwell {

// Creates the application and the main window, runs the load handling,
// shows the window and runs the event loop until the window is closed.
int runTintwell(int& argc, char** argv);

// Whether a window system can be reached: a display, or a platform chosen
// explicitly (such as offscreen).
bool displayAvailable();

// Names the application and maps the layout's face onto an installed one;
// needs a QApplication.
void configureApplication();

} // namespace tintwell
