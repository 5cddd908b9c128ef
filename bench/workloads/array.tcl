proc main {} {
   set a [lrepeat 10000 0]
   set total 0
   for {set r 1} {$r <= 3500} {incr r} {
      for {set j 1} {$j <= 10000} {incr j} {
         lset a [expr {$j - 1}] [expr {$j + $r}]
      }
      set sum 0
      for {set j 1} {$j <= 10000} {incr j} {
         incr sum [lindex $a [expr {$j - 1}]]
      }
      set total [expr {($total + $sum) % 1000000007}]
   }
   puts -nonewline $total
}
main
