// Nothing: only the name the linker records as a dependency.
