// The main window sources are added beside this file.
