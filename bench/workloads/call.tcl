proc step {x} {
   return [expr {$x + 1}]
}
proc main {} {
   set s 0
   for {set i 1} {$i <= 20000000} {incr i} {
      set s [step $s]
   }
   puts -nonewline $s
}
main
