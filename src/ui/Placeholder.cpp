// Keeps the library non-empty while the windows are built.
