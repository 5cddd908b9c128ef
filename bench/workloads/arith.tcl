proc main {} {
   set s 0
   for {set i 1} {$i <= 40000000} {incr i} {
      set s [expr {($s + $i * 7) % 1000003}]
   }
   puts -nonewline $s
}
main
