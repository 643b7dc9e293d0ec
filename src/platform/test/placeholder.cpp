// Recording doubles of the platform layer are added beside this file.
