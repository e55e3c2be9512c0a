#!/bin/sh
# Writes the FORTRAN-format fixtures with gfortran: three and four series through (3F10.2)
# (the fourth value of each entry goes to a line of its own by format reversion), and the
# values gfortran itself reads from two hand-written inputs (blank-as-zero, implied decimal
# points) into reads_expected.txt. Run once from this folder; the results are committed and
# the tests do not need gfortran.
set -e
tmp=$(mktemp -d)
cat > "$tmp/write.f90" <<'F90'
program write_fixtures
  implicit none
  integer :: i
  real(8) :: a(4), b(4), c(4), d(4)
  do i = 1, 4
    a(i) = 1.25d0 * i
    b(i) = -100.5d0 + i
    c(i) = 1000.0d0 / i
    d(i) = 0.01d0 * i
  end do
  open(10, file='three.dat', status='replace')
  open(11, file='four.dat', status='replace')
  do i = 1, 4
    write(10, '(3F10.2)') a(i), b(i), c(i)
    write(11, '(3F10.2)') a(i), b(i), c(i), d(i)
  end do
  close(10)
  close(11)
end program
F90
cat > "$tmp/read.f90" <<'F90'
program read_fixtures
  implicit none
  integer :: i, j
  real(8) :: x, y
  open(10, file='bz.dat', status='old')
  read(10, '(I3,BZ,I3)') i, j
  close(10)
  open(11, file='implied.dat', status='old')
  read(11, '(F6.2)') x
  read(11, '(F6.2)') y
  close(11)
  open(12, file='reads_expected.txt', status='replace')
  write(12, '(I0,1X,I0)') i, j
  write(12, '(F0.4,1X,F0.4)') x, y
  close(12)
end program
F90
printf ' 1 2 3\n' > bz.dat
printf '  1234\n12.5  \n' > implied.dat
gfortran -o "$tmp/write" "$tmp/write.f90"
gfortran -o "$tmp/read" "$tmp/read.f90"
"$tmp/write"
"$tmp/read"
gfortran --version | head -1 > gfortran_version.txt
rm -rf "$tmp"
