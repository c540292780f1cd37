namespace orvel_shell {}
