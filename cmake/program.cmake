# The program on the platform layer (owned by the program's build; filled in with the program).
