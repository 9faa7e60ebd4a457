// Paint Shop Pro reading.
